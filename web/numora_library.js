// The page's side of web/WebMain.cpp: the JavaScript the game calls (linked with --js-library).
mergeInto(LibraryManager.library, {
  // A line for the browser's console.
  numora_js_console: function (line) {
    console.log(UTF8ToString(line));
  },

  // The host page's hook, window.numoraNative = { receive(json, reply) }. reply() (also
  // Module.numoraReply) hands an answer to the game after the current frame, never inside the
  // send. 0 when the page set no hook.
  numora_js_hook: function (json) {
    var host = typeof window !== 'undefined' ? window.numoraNative : undefined;
    if (!host || typeof host.receive !== 'function') return 0;
    try {
      host.receive(UTF8ToString(json), Module.numoraReply);
    } catch (e) {
      console.error('numora: the native hook failed: ' + e);
    }
    return 1;
  },

  // The data folder lives in the browser's IndexedDB, one record per file, in the layout Emscripten's
  // IDBFS uses (database named after the folder, store "FILE_DATA", keys the full paths), so what
  // earlier versions of the page stored still loads. The sync is our own for two reasons: a save
  // writes only the files that changed since the last one, and every save is fenced: each tab that
  // takes the game bumps an owner number stored beside the files, in the same transaction that
  // loads them, and a save first checks, in its own transaction, that the number is still its
  // own. A tab that lost the game (another one took it over) can then never write its older files
  // over the newer ones, whatever it does: its save is refused and the tab is told.
  numora_js_mount_storage: function (dir) {
    var path = UTF8ToString(dir).replace(/\/+$/, '');
    Module.numoraReply = function (json) {
      setTimeout(function () {
        Module.ccall('numora_bridge_receive_native_reply', null, ['string'], [String(json)]);
      }, 0);
    };
    var OWNER_KEY = 'numora:owner';  // not a path: never a file, and IDBFS (no timestamp) skips it
    var storage = Module.numoraStorage = {
      saving: false, again: false, saves: 0, refused: 0, waiting: [],
      owner: 0,          // our owner number once the game is ours; 0 before
      lost: false,       // another tab took the game: no save of ours lands any more
      db: null,
      synced: {}         // path -> the bytes IndexedDB holds for it (what the last sync left)
    };

    function openDatabase(done) {
      // The page may have opened it already, while the code was still coming (index.html).
      var early = Module.numoraEarlyDatabase && Module.numoraEarlyDatabase(path);
      if (early) {
        early.then(function (db) { done(null, db); }, function () { openNow(done); });
        return;
      }
      openNow(done);
    }

    function openNow(done) {
      var request;
      try {
        request = indexedDB.open(path, 21);
      } catch (e) {
        done(e);
        return;
      }
      request.onupgradeneeded = function () {
        var db = request.result;
        var store = db.objectStoreNames.contains('FILE_DATA')
            ? request.transaction.objectStore('FILE_DATA') : db.createObjectStore('FILE_DATA');
        if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', { unique: false });
      };
      request.onsuccess = function () { done(null, request.result); };
      request.onerror = function () { done(request.error || new Error('cannot open ' + path)); };
    }

    function inFolder(key) {
      return typeof key === 'string' && key.indexOf(path + '/') === 0;
    }

    function sameBytes(a, b) {
      if (!a || !b || a.length !== b.length) return false;
      for (var i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
      return true;
    }

    // Every file and folder under the data folder now, as {path: {mode, mtime, contents}}.
    function readFolder() {
      var found = {};
      (function walk(folder) {
        FS.readdir(folder).forEach(function (name) {
          if (name === '.' || name === '..') return;
          var full = folder + '/' + name;
          var stat = FS.stat(full);
          if (FS.isDir(stat.mode)) {
            found[full] = { mode: stat.mode, mtime: stat.mtime };
            walk(full);
          } else if (FS.isFile(stat.mode)) {
            found[full] = { mode: stat.mode, mtime: stat.mtime, contents: FS.readFile(full) };
          }
        });
      })(path);
      return found;
    }

    // Takes the game for this tab (a new owner number) and loads the stored files, in one
    // transaction; then calls done() (also when the storage cannot be read: the game starts afresh).
    storage.claimAndLoad = function (done) {
      openDatabase(function (err, db) {
        if (err) {
          console.error('numora: cannot load the data folder: ' + err);
          done();
          return;
        }
        storage.db = db;
        // A first visit: the page made the store and claimed it as it did, so there is nothing
        // to read and nothing to bump.
        var claimed = typeof Module.numoraEarlyClaim === 'function' ? Module.numoraEarlyClaim() : 0;
        if (claimed) {
          storage.owner = claimed;
          done();
          return;
        }
        var entries = [];
        var tx = db.transaction(['FILE_DATA'], 'readwrite');
        var store = tx.objectStore('FILE_DATA');
        store.get(OWNER_KEY).onsuccess = function (e) {
          var previous = e.target.result && e.target.result.owner || 0;
          storage.owner = previous + 1;
          store.put({ owner: storage.owner }, OWNER_KEY);
        };
        // The game starts once everything is read, without waiting for the claim's commit (on a
        // first visit the database's first write takes tens of ms): nothing else reads or writes
        // the store before it lands, since a later save's transaction waits for this one.
        var loaded = false;
        store.openCursor().onsuccess = function (e) {
          var cursor = e.target.result;
          if (cursor) {
            if (inFolder(cursor.key)) entries.push({ path: cursor.key, value: cursor.value });
            cursor.continue();
            return;
          }
          loaded = true;
          entries.sort(function (a, b) { return a.path < b.path ? -1 : 1; });
          entries.forEach(function (entry) {
            var value = entry.value || {};
            try {
              if (value.contents === undefined) {
                FS.mkdirTree(entry.path);
                return;
              }
              FS.mkdirTree(entry.path.replace(/\/[^\/]*$/, ''));
              var bytes = new Uint8Array(value.contents);
              FS.writeFile(entry.path, bytes);
              var time = value.timestamp ? new Date(value.timestamp).getTime() : Date.now();
              FS.utime(entry.path, time, time);
              storage.synced[entry.path] = bytes.slice();
            } catch (e) {
              console.error('numora: cannot restore ' + entry.path + ': ' + e);
            }
          });
          // Out of the request's handler: a failure in the launch must not undo the claim.
          setTimeout(done, 0);
        };
        tx.onabort = function () {
          if (loaded) {
            // Read, but the claim did not land: the game's saves are refused as another tab's.
            console.error('numora: cannot claim the data folder: ' + tx.error);
            return;
          }
          console.error('numora: cannot load the data folder: ' + tx.error);
          done();
        };
      });
    };

    function finishSave(ok) {
      storage.saving = false;
      if (ok) storage.saves++;
      if (storage.again && !storage.lost) {
        storage.again = false;
        storage.save();
        return;
      }
      storage.again = false;
      var waiting = storage.waiting;
      storage.waiting = [];
      waiting.forEach(function (resolve) { resolve(storage.saves); });
    }

    function refuse(why) {
      storage.refused++;
      var first = !storage.lost;
      storage.lost = true;
      if (first) {
        console.warn('numora: save refused: ' + why);
        // The page's hook: it stops the game and says where it went.
        if (typeof Module.numoraOnLost === 'function') Module.numoraOnLost();
      }
    }

    // Saves the changed files of the data folder; a save asked for while one runs follows it, so
    // the last write is kept. Refused once another tab owns the game.
    storage.save = function () {
      if (storage.lost) {
        refuse('the game is open in another tab');
        return;
      }
      if (!storage.db) return;
      if (storage.saving) {
        storage.again = true;
        return;
      }
      storage.saving = true;
      var now;
      try {
        now = readFolder();
      } catch (e) {
        console.error('numora: cannot read the data folder: ' + e);
        finishSave(false);
        return;
      }
      var writes = [], removals = [];
      Object.keys(now).forEach(function (p) {
        var entry = now[p];
        if (entry.contents === undefined) {
          if (!(p in storage.synced)) writes.push(p);
        } else if (!sameBytes(entry.contents, storage.synced[p])) {
          writes.push(p);
        }
      });
      Object.keys(storage.synced).forEach(function (p) { if (!(p in now)) removals.push(p); });
      var tx;
      try {
        tx = storage.db.transaction(['FILE_DATA'], 'readwrite');
      } catch (e) {
        console.error('numora: cannot save the data folder: ' + e);
        finishSave(false);
        return;
      }
      var store = tx.objectStore('FILE_DATA');
      var fenced = false;
      store.get(OWNER_KEY).onsuccess = function (e) {
        var owner = e.target.result && e.target.result.owner;
        if (owner !== storage.owner) {
          fenced = true;
          tx.abort();
          return;
        }
        writes.forEach(function (p) {
          var entry = now[p];
          var record = { timestamp: entry.mtime, mode: entry.mode };
          if (entry.contents !== undefined) record.contents = entry.contents;
          store.put(record, p);
        });
        removals.forEach(function (p) { store.delete(p); });
      };
      tx.oncomplete = function () {
        writes.forEach(function (p) {
          storage.synced[p] = now[p].contents === undefined ? null : now[p].contents.slice();
        });
        removals.forEach(function (p) { delete storage.synced[p]; });
        finishSave(true);
      };
      tx.onabort = function () {
        if (fenced) {
          refuse('another tab took the game');
        } else {
          console.error('numora: cannot save the data folder: ' + tx.error);
        }
        finishSave(false);
      };
    };
    // The game was handed to another tab: nothing of ours is written any more.
    storage.close = function () {
      storage.lost = true;
    };
    // Resolves once every save asked for so far is done (tests, a host about to leave).
    storage.idle = function () {
      if (!storage.saving && !storage.again) return Promise.resolve(storage.saves);
      return new Promise(function (resolve) { storage.waiting.push(resolve); });
    };
    FS.mkdirTree(path);
    // The page says when the game is this tab's (one tab plays at a time); a page without that
    // hook (a host's own) plays at once.
    var play = function () {
      storage.claimAndLoad(function () {
        // Handed over while the files were loading: the other tab plays.
        if (storage.lost) return;
        // The page may still be decoding the first screen's pictures (index.html); without them
        // the game does not start.
        var before = typeof Module.numoraBeforeStart === 'function' ? Module.numoraBeforeStart() : null;
        var start = function () {
          if (storage.lost) return;
          Module.ccall('numora_web_start', null, [], []);
          if (typeof Module.numoraStarted === 'function') Module.numoraStarted();
        };
        if (before) before.then(start, function () {});  // the page says what failed
        else start();
      });
    };
    if (typeof Module.numoraWhenOurs === 'function') Module.numoraWhenOurs(play);
    else play();
  },

  numora_js_save_storage: function () {
    Module.numoraStorage.save();
  },

  // Time from the page's start to the game's first frame, for the console (and the web test).
  numora_js_first_frame: function () {
    console.log('numora: first frame after ' + Math.round(performance.now()) + ' ms');
    if (typeof Module.numoraFirstFrame === 'function') Module.numoraFirstFrame();
  },

  // The pictures the page decoded (index.html: Module.numoraPicture(path), {width, height}, and
  // Module.numoraPicturePixels(path, width, height), straight RGBA), for web/PagePictureCodec.cpp.
  // 0: the page has no such picture (the game reads the file itself).
  numora_js_picture_size: function (path, width, height) {
    var picture = typeof Module.numoraPicture === 'function' ? Module.numoraPicture(UTF8ToString(path)) : null;
    if (!picture) return 0;
    HEAP32[width >> 2] = picture.width;
    HEAP32[height >> 2] = picture.height;
    return 1;
  },

  numora_js_picture_pixels: function (path, out, width, height) {
    var pixels = null;
    try {
      pixels = Module.numoraPicturePixels(UTF8ToString(path), width, height);
    } catch (e) {
      console.warn('numora: cannot read the pixels of ' + UTF8ToString(path) + ': ' + e);
    }
    if (!pixels || pixels.length !== width * height * 4) return 0;
    HEAPU8.set(pixels, out);
    return 1;
  },

  // The game's window (its WebGL context) could not be made: the page may know why.
  numora_js_window_failed: function () {
    if (typeof Module.numoraWindowFailed === 'function') Module.numoraWindowFailed();
  },

  // The page leaving sight (another tab, a phone's home button) or being closed: the game's
  // background hook runs and its files are saved while the page still can.
  numora_js_watch_visibility: function () {
    document.addEventListener('visibilitychange', function () {
      Module.ccall('numora_web_page_hidden', null, ['number'], [document.hidden ? 1 : 0]);
    });
    window.addEventListener('pagehide', function () {
      Module.ccall('numora_web_page_hidden', null, ['number'], [1]);
    });
  },

  // The scores service at the page's own origin (src/scores/client/FetchTransport.cpp): fetch()
  // answers land in Module.numoraFetches, which the game polls once a frame; nothing waits.
  numora_js_fetch_start: function (id, method, path, token, body, timeoutMs) {
    var fetches = Module.numoraFetches || (Module.numoraFetches = {});
    var init = { method: UTF8ToString(method), headers: {}, cache: 'no-store', credentials: 'omit' };
    var bearer = UTF8ToString(token);
    if (bearer) init.headers['Authorization'] = 'Bearer ' + bearer;
    if (init.method !== 'GET') {
      init.body = UTF8ToString(body);
      init.headers['Content-Type'] = 'application/json';
    }
    var done = false;
    function answer(status, text) {
      if (done) return;
      done = true;
      fetches[id] = { status: status, body: text };
    }
    var controller = typeof AbortController === 'function' ? new AbortController() : null;
    if (controller) init.signal = controller.signal;
    setTimeout(function () {
      if (controller) controller.abort();
      answer(0, '');
    }, timeoutMs);
    try {
      fetch(UTF8ToString(path), init).then(function (response) {
        return response.text().then(function (text) { answer(response.status, text); });
      }).catch(function () { answer(0, ''); });
    } catch (e) {
      answer(0, '');
    }
  },

  numora_js_fetch_status: function (id) {
    var fetches = Module.numoraFetches;
    return fetches && fetches[id] ? fetches[id].status : -1;
  },

  numora_js_fetch_body_length: function (id) {
    var fetches = Module.numoraFetches;
    return fetches && fetches[id] ? lengthBytesUTF8(fetches[id].body) : 0;
  },

  numora_js_fetch_take_body: function (id, out, size) {
    var fetches = Module.numoraFetches;
    var text = fetches && fetches[id] ? fetches[id].body : '';
    if (fetches) delete fetches[id];
    stringToUTF8(text, out, size);
  },
});

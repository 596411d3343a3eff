// The page's side of src/app/WebMain.cpp: the JavaScript the game calls (linked with --js-library).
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

  // Mounts the browser's persistent storage (IndexedDB) over the data folder and loads what it
  // holds, then starts the game; also when the storage cannot be read (the game starts afresh).
  numora_js_mount_storage: function (dir) {
    var path = UTF8ToString(dir).replace(/\/+$/, '');
    Module.numoraReply = function (json) {
      setTimeout(function () {
        Module.ccall('numora_bridge_receive_native_reply', null, ['string'], [String(json)]);
      }, 0);
    };
    // Saves the data folder; a save asked for while one runs follows it, so the last write is kept.
    var storage = Module.numoraStorage = { saving: false, again: false, saves: 0, waiting: [] };
    storage.save = function () {
      if (storage.saving) {
        storage.again = true;
        return;
      }
      storage.saving = true;
      FS.syncfs(false, function (err) {
        storage.saving = false;
        if (err) console.error('numora: cannot save the data folder: ' + err);
        else storage.saves++;
        if (storage.again) {
          storage.again = false;
          storage.save();
          return;
        }
        var waiting = storage.waiting;
        storage.waiting = [];
        waiting.forEach(function (resolve) { resolve(storage.saves); });
      });
    };
    // Resolves once every save asked for so far is done (tests, a host about to leave).
    storage.idle = function () {
      if (!storage.saving && !storage.again) return Promise.resolve(storage.saves);
      return new Promise(function (resolve) { storage.waiting.push(resolve); });
    };
    FS.mkdirTree(path);
    FS.mount(IDBFS, {}, path);
    FS.syncfs(true, function (err) {
      if (err) console.error('numora: cannot load the data folder: ' + err);
      Module.ccall('numora_web_start', null, [], []);
    });
  },

  numora_js_save_storage: function () {
    Module.numoraStorage.save();
  },

  // Time from the page's start to the game's first frame, for the console (and the web test).
  numora_js_first_frame: function () {
    console.log('numora: first frame after ' + Math.round(performance.now()) + ' ms');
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
});

# Thin wrapper: the two commands a newcomer needs, plus a few conveniences.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
ARGS ?=

WEB_DIR ?= build-web
WEB_PORT ?= 8080
WEB_PAGE := $(WEB_DIR)/game/web

.PHONY: all deps configure build run test soak asan asan-build asan-soak clean contact-sheet web-deps web web-page serve-web web-test \
        install uninstall package package-test

all: build

deps:
	@scripts/install-deps

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then \
	  cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE); fi

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Builds just the game and its assets, not the tests, benchmarks and fuzzers.
run: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target numora numora_assets
	$(BUILD_DIR)/src/app/numora $(ARGS)

# The whole suite, the browser page's test included: `make test` installs the web toolchain and
# headless Chromium and builds the page first (NUMORA_SKIP_WEB=1 leaves the browser out; the web
# test then reports itself skipped).
test: build web-page
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) $(ARGS)

# Writers killed at random while they save, hundreds of rounds (also part of `make test`).
soak: build
	cd $(BUILD_DIR) && ctest --output-on-failure -L soak $(ARGS)

# The program, its assets, a desktop entry, icons, the software centre's entry and the man page
# under PREFIX (default /usr/local); the installed program finds its assets beside itself.
# `make uninstall` removes what the last install put there (CMake's install manifest).
PREFIX ?= /usr/local
install: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target numora numora_assets numora_packaging
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

uninstall:
	@if [ ! -f $(BUILD_DIR)/install_manifest.txt ]; then echo "make: nothing installed from $(BUILD_DIR)"; exit 1; fi
	xargs -d '\n' rm -f < $(BUILD_DIR)/install_manifest.txt
	@echo "make: removed the files of the last install"

# The Debian package, $(BUILD_DIR)/numora_<version>_<arch>.deb (CPack; the program in /usr/games).
# `make package-test` installs it into a fresh minimal Debian 12 and checks it (CTest label package,
# part of `make test`).
package: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target numora numora_assets numora_packaging
	cd $(BUILD_DIR) && cpack -G DEB

package-test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -V -L package $(ARGS)

# Every game image side by side, plus mock-ups of the screens, in one PNG for review.
contact-sheet: configure
	cmake --build $(BUILD_DIR) --target numora_assets
	python3 tools/contactsheet/make_contact_sheet.py $(BUILD_DIR)/assets $(BUILD_DIR)/contact-sheet.png

# Address and undefined-behaviour sanitizers over the whole suite, then a long soak: ASAN_SOAK_GAMES
# bot games (default 10000, 0 skips it) over ASAN_SOAK_JOBS copies of the sanitized program, each
# checked for leaks when it ends and printing its resident memory as it goes (about 50 minutes on
# 15 cores). The window tests load the system's GL driver, whose own allocations LeakSanitizer
# cannot see through; they run with the leak check off.
ASAN_SOAK_GAMES ?= 10000
ASAN_SOAK_JOBS ?= $(JOBS)
asan: asan-build
	cd build-asan && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp ctest --output-on-failure -j $(JOBS) -LE window $(ARGS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j $(JOBS) -L window $(ARGS)
	@if [ "$(ASAN_SOAK_GAMES)" != 0 ]; then $(MAKE) --no-print-directory asan-soak; fi

asan-build:
	@scripts/install-deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNUMORA_SANITIZE=ON -DNUMORA_BUILD_FUZZ=OFF
	cmake --build build-asan -j $(JOBS)

asan-soak: asan-build
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp scripts/soak-parallel build-asan/src/app/numora \
	  $(ASAN_SOAK_GAMES) $(ASAN_SOAK_JOBS) build-asan/soak

# [SECTION] The browser build (`make run` never needs it; `make test` builds it for the web test)
# The same tree compiled with Debian's emscripten against browser builds of SDL2 and friends
# (built once into $(WEB_DIR)/deps by scripts/build-web-deps), with the native build's assets.
web-deps:
	@scripts/build-web-deps --deps-dir $(WEB_DIR)/deps

web: web-deps configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target numora_assets
	@if [ ! -f $(WEB_DIR)/game/build.ninja ]; then \
	  NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_DIR)/game -G Ninja -DCMAKE_BUILD_TYPE=Release \
	    -DNUMORA_WEB_BUILD=ON -DCMAKE_PREFIX_PATH=$(CURDIR)/$(WEB_DIR)/deps/prefix \
	    -DCMAKE_FIND_ROOT_PATH=$(CURDIR)/$(WEB_DIR)/deps/prefix \
	    -DNUMORA_WEB_ASSETS_DIR=$(CURDIR)/$(BUILD_DIR)/assets; fi
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_DIR)/game -j $(JOBS)
	@echo "The page is in $(WEB_PAGE)/; make serve-web serves it on http://127.0.0.1:$(WEB_PORT)/"

web-page:
ifeq ($(NUMORA_SKIP_WEB),1)
	@echo "make: browser build skipped (NUMORA_SKIP_WEB=1)"
else
	@scripts/build-web-deps --deps-dir $(WEB_DIR)/deps --browser
	@$(MAKE) --no-print-directory web
endif

# The page and the scores service together (the page's server passes /api/ to the service).
serve-web: web build
	scripts/serve-web-scores $(WEB_PAGE) $(WEB_PORT) $(BUILD_DIR)

# The page in headless Chromium (CTest label web; it skips when the page was never built).
web-test: web
	@scripts/build-web-deps --deps-dir $(WEB_DIR)/deps --browser
	cmake --build $(BUILD_DIR) -j $(JOBS) --target numora_assets
	cd $(BUILD_DIR) && ctest --output-on-failure -V -L web $(ARGS)

clean:
	rm -rf $(BUILD_DIR) build-asan $(WEB_DIR)/game

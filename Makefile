# Thin wrapper: the two commands a newcomer needs, plus a few conveniences.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: all deps configure build run test soak asan clean contact-sheet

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

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) $(ARGS)

# Writers killed at random while they save, hundreds of rounds (also part of `make test`).
soak: build
	cd $(BUILD_DIR) && ctest --output-on-failure -L soak $(ARGS)

# Every game image side by side, plus mock-ups of the screens, in one PNG for review.
contact-sheet: configure
	cmake --build $(BUILD_DIR) --target numora_assets
	python3 tools/contactsheet/make_contact_sheet.py $(BUILD_DIR)/assets $(BUILD_DIR)/contact-sheet.png

# Address and undefined-behaviour sanitizers over the whole suite. The window tests load the
# system's GL driver, whose own allocations LeakSanitizer cannot see through; they run with the
# leak check off.
asan:
	@scripts/install-deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DNUMORA_SANITIZE=ON -DNUMORA_BUILD_FUZZ=OFF
	cmake --build build-asan -j $(JOBS)
	cd build-asan && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp ctest --output-on-failure -j $(JOBS) -LE window $(ARGS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j $(JOBS) -L window $(ARGS)

clean:
	rm -rf $(BUILD_DIR) build-asan

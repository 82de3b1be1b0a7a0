# tilecast: the two commands of the README, and a few for maintainers.
#   make run    install what is missing, build what running needs, open the default world
#   make test   install what is missing, build everything, and run every test
#   make install [PREFIX=/usr/local]   the programs, the default world, the manual pages
#   make uninstall                     removes what the last make install put in place
#   make package [PACKAGE_DIR=build]   the Debian package of what make install installs
#   make web [WORLD=DIR]   build the browser version into build-web/site (a static
#               folder); WORLD: the world it opens by default (else the default world)
#   make sanitize     every test again in build-asan, under ASan and UBSan
#   make fuzz-short   build the fuzz harnesses (clang) in build-fuzz, run each a few seconds
#   make fuzz FUZZ_SECONDS=N   the same, N seconds each (default 300)
#   make format-check every C++ file as the repository's .clang-format has it
BUILD ?= build
WEB ?= build-web
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 300
FUZZ_SHORT_SECONDS ?= 8
# Any sanitizer report fails the run (the builds also stop at the first report).
# Leak checking stays on: the blocks the program keeps to its end are reachable
# from its globals, so a leak report is a real leak.
SAN_ENV = ASAN_OPTIONS=halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

PREFIX ?= /usr/local
# What running the program needs: the program, the default world, and the
# two commands a world of one's own is made with (tilecast-world makes the
# default world anyway; the converter takes a second more); installing adds
# the manual pages and the icons. Neither builds the tests or benchmarks.
RUN_TARGETS = tilecast tilecast_data tilecast-world tilecast-pcx
INSTALL_TARGETS = $(RUN_TARGETS) tilecast_man tilecast_icons

.PHONY: all run test build configure install package uninstall deps deps-test deps-package format-check clean web web-test deps-web sanitize fuzz-build fuzz-short fuzz

all: build

deps:
	@tools/deps.sh build

deps-test:
	@tools/deps.sh test

deps-package:
	@tools/deps.sh package

configure: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

run: configure
	cmake --build $(BUILD) -j$(JOBS) --target $(RUN_TARGETS)
	$(BUILD)/tilecast --data $(BUILD)/data

install: configure
	cmake --build $(BUILD) -j$(JOBS) --target $(INSTALL_TARGETS)
	cmake --install $(BUILD) --prefix "$(PREFIX)"

# CPack installs into a folder of its own under PACKAGE_DIR and packs that,
# with the prefix /usr (tools/package.cmake).
PACKAGE_DIR ?= $(BUILD)
package: deps-package configure
	cmake --build $(BUILD) -j$(JOBS) --target $(INSTALL_TARGETS)
	cpack --config "$(BUILD)/CPackConfig.cmake" -B "$(PACKAGE_DIR)"

uninstall:
	cmake -DMANIFEST=$(BUILD)/install_manifest.txt -P tools/uninstall.cmake

test: deps-test build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

sanitize: deps-test
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTILECAST_SANITIZE=ON -DTILECAST_BENCH=OFF
	$(SAN_ENV) cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && $(SAN_ENV) ctest --output-on-failure -j$(JOBS)

fuzz-build: deps-test
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTILECAST_FUZZ=ON \
		-DTILECAST_TESTS=OFF -DTILECAST_WINDOW=OFF -DTILECAST_BENCH=OFF
	$(SAN_ENV) cmake --build $(FUZZ_BUILD) -j$(JOBS) --target tilecast_fuzzers

fuzz-short: fuzz-build
	$(SAN_ENV) tests/fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SHORT_SECONDS)

fuzz: fuzz-build
	$(SAN_ENV) tests/fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Fails, naming the files, when any tracked C++ file differs from what
# clang-format makes of it; `clang-format -i FILE` mends one.
format-check: deps-test
	@files=$$(git ls-files -- '*.cpp' '*.h'); \
	bad=$$(for f in $$files; do clang-format --dry-run --Werror "$$f" >/dev/null 2>&1 || echo "$$f"; done); \
	if [ -n "$$bad" ]; then echo "format-check: not formatted (clang-format -i FILE):"; echo "$$bad"; exit 1; fi; \
	echo "format-check: $$(echo "$$files" | wc -l) files formatted"

clean:
	rm -rf $(BUILD) $(WEB) $(ASAN_BUILD) $(FUZZ_BUILD)

deps-web:
	@tools/deps.sh web

# The browser version: Emscripten's WebAssembly build of the whole program
# with the default world (or WORLD=DIR) packed in, and our own page (web/).
web: deps deps-web
	BUILD=$(BUILD) WEB_BUILD=$(WEB) JOBS=$(JOBS) CMAKE_FLAGS="$(CMAKE_FLAGS)" WORLD="$(WORLD)" web/build.sh $(WEB)/site

# The browser test: plays the site in headless Chromium and compares every
# picture with the headless backend's (needs the native program too).
# make web has installed the page's libraries and Playwright in $(WEB).
web-test: deps-test web build
	/usr/bin/python3 tests/web_test.py --site $(WEB)/site --native $(BUILD) --node-modules $(WEB)/node_modules

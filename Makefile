# tilecast: the two commands of the README, and a few for maintainers.
#   make run    install what is missing, build, and open the default world in a window
#   make test   install what is missing, build, and run every test
#   make web    build the browser version into build-web/site (a static folder)
BUILD ?= build
WEB ?= build-web
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all run test build deps deps-test clean web web-test deps-web

all: build

deps:
	@tools/deps.sh build

deps-test:
	@tools/deps.sh test

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$(JOBS)

run: build
	$(BUILD)/tilecast --data $(BUILD)/data

test: deps-test build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

clean:
	rm -rf $(BUILD) $(WEB)

deps-web:
	@tools/deps.sh web

# The browser version: Emscripten's WebAssembly build of the whole program
# with the default data set packed in, and our own page (web/).
web: deps deps-web
	BUILD=$(BUILD) WEB_BUILD=$(WEB) JOBS=$(JOBS) CMAKE_FLAGS="$(CMAKE_FLAGS)" web/build.sh $(WEB)/site

# The browser test: plays the site in headless Chromium and compares every
# picture with the headless backend's (needs the native program too).
web-test: deps-test web build
	mkdir -p $(WEB)
	cp web/package.json web/package-lock.json $(WEB)/
	cd $(WEB) && npm ci --no-audit --no-fund
	/usr/bin/python3 tests/web_test.py --site $(WEB)/site --native $(BUILD) --node-modules $(WEB)/node_modules

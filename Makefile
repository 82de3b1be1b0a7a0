# tilecast: the two commands of the README, and a few for maintainers.
#   make run    install what is missing, build, and open the default world in a window
#   make test   install what is missing, build, and run every test
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all run test build deps deps-test clean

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
	rm -rf $(BUILD)

# Everything a fresh Debian 12 machine needs: `make demo` renders through a pulled chain,
# `make test` builds and runs every test.

BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)

.PHONY: all deps configure build demo test clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) > /dev/null

build: configure
	@ninja -C $(BUILD_DIR)

demo: configure
	@ninja -C $(BUILD_DIR) pelmora-render
	@$(BUILD_DIR)/tools/pelmora-render -o $(BUILD_DIR)/pelmora-demo.wav --tail 2

test: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

clean:
	@rm -rf $(BUILD_DIR)

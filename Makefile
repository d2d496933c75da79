# make run   - build everything and run the viewer
# make test  - build everything and run every test
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test build deps

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run-viewer.sh $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

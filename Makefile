# make run   - build everything and show the viewer: in pcsim's window on a desktop,
#              as a headless tour (video + PNG stills) without a display,
#              in DOSBox with `make run DOSBOX=1`
# make test  - build everything and run every test
BUILD ?= build
JOBS ?= $(shell nproc)
DOSBOX ?= 0

.PHONY: run test build deps

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@DOSBOX=$(DOSBOX) scripts/run-viewer.sh $(BUILD)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Front door: thin targets over the CMake presets.
JOBS ?= $(shell nproc)
export WINEPREFIX := $(CURDIR)/build/wineprefix
export WINEARCH := win32
export WINEDEBUG := -all

.PHONY: deps build build-host build-win32 test test-host test-win32 demo bench wine-prefix clean

deps:
	@bash scripts/deps.sh

build-host:
	@cmake --preset host >/dev/null
	@cmake --build --preset host -j $(JOBS)

build-win32:
	@cmake --preset win32 >/dev/null
	@cmake --build --preset win32 -j $(JOBS)

build: deps
	@$(MAKE) --no-print-directory -j2 build-host build-win32

wine-prefix:
	@bash scripts/wine-prefix.sh

test: deps
	@rm -rf build/host/test-results build/win32/test-results
	@$(MAKE) --no-print-directory -j3 build-host build-win32 wine-prefix
	@status=0; \
	 ctest --preset host || status=1; \
	 ctest --preset win32 || status=1; \
	 python3 scripts/test-summary.py build/host/test-results build/win32/test-results || status=1; \
	 exit $$status

demo: deps
	@$(MAKE) --no-print-directory -j3 build-host build-win32 wine-prefix
	@bash scripts/demo.sh

bench: deps
	@$(MAKE) --no-print-directory -j2 build-host build-win32
	@bash scripts/bench.sh

clean:
	rm -rf build

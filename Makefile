# Front door: thin targets over the CMake presets.
JOBS ?= $(shell nproc)
export WINEPREFIX := $(CURDIR)/build/wineprefix
export WINEARCH := win32
export WINEDEBUG := -all

.PHONY: deps build build-host build-win32 build-sanitize build-fuzz test test-host test-win32 demo bench fuzz fuzz-long wine-prefix clean

# The provider file every preset is configured with; a relative path is taken from here.
PROVIDER ?= provider/kestrune.cmake
PROVIDER_FILE := $(abspath $(PROVIDER))
CONFIGURE = cmake --preset $(1) -DKRNH_PROVIDER_FILE=$(PROVIDER_FILE) >/dev/null

# Seconds each fuzz target runs: a short run in `make test`, as long as asked in `make fuzz`.
FUZZ_SECONDS ?= 60
# The long campaign: hours (fractions allowed) and fuzzing processes in all.
HOURS ?= 1
FUZZ_JOBS ?= $(shell nproc)

deps:
	@bash scripts/deps.sh

build-host:
	@$(call CONFIGURE,host)
	@cmake --build --preset host -j $(JOBS)

build-win32:
	@$(call CONFIGURE,win32)
	@cmake --build --preset win32 -j $(JOBS)

# The host target again with AddressSanitizer and UBSan.
build-sanitize:
	@$(call CONFIGURE,sanitize)
	@cmake --build --preset sanitize -j $(JOBS)

# The fuzz targets, with clang and libFuzzer.
build-fuzz:
	@$(call CONFIGURE,fuzz)
	@cmake --build --preset fuzz -j $(JOBS)

build: deps
	@$(MAKE) --no-print-directory -j2 build-host build-win32

wine-prefix:
	@bash scripts/wine-prefix.sh

# The fuzzers run beside the Wine suites, which take one core at a time.
test: deps
	@rm -rf build/host/test-results build/win32/test-results build/sanitize/test-results build/fuzz/test-results
	@$(MAKE) --no-print-directory -j5 build-host build-win32 build-sanitize build-fuzz wine-prefix
	@status=0; \
	 ctest --preset host || status=1; \
	 ctest --preset sanitize || status=1; \
	 bash scripts/fuzz.sh $(FUZZ_SECONDS) & fuzz=$$!; \
	 ctest --preset win32 || status=1; \
	 wait $$fuzz || status=1; \
	 python3 scripts/test-summary.py build/host/test-results build/sanitize/test-results build/win32/test-results \
	   build/fuzz/test-results || status=1; \
	 exit $$status

fuzz: deps build-fuzz
	@bash scripts/fuzz.sh $(FUZZ_SECONDS)

# All fuzz targets in fork mode on the machine's cores: `make fuzz-long HOURS=0.25 FUZZ_JOBS=10`.
fuzz-long: deps build-fuzz
	@bash scripts/fuzz.sh --long $(HOURS) $(FUZZ_JOBS)

demo: deps
	@$(MAKE) --no-print-directory -j3 build-host build-win32 wine-prefix
	@bash scripts/demo.sh

# BENCH=host or BENCH=wine runs one of the two benchmarks; both by default.
bench: deps
	@$(MAKE) --no-print-directory -j2 build-host build-win32
	@bash scripts/bench.sh $(BENCH)

clean:
	rm -rf build

# Front door: thin targets over the CMake presets. `make help` lists them.

## JOBS=N        jobs for everything one make runs, all presets' builds together (default: the cores)
JOBS ?= $(shell nproc)
# One job pool: the presets' builds take their jobs from this make, so JOBS holds for all.
# A make this one starts shares the pool rather than opening its own.
ifeq ($(MAKELEVEL),0)
MAKEFLAGS += --jobs=$(JOBS)
endif
MAKEFLAGS += --no-print-directory

## PROVIDER=PATH  the provider file every preset is configured with (default: the one cmake/ProviderFile.cmake names)
PROVIDER ?=
PROVIDER_FILE := $(if $(PROVIDER),$(abspath $(PROVIDER)))
## FUZZ_SECONDS=N seconds each fuzz target runs (default 60)
FUZZ_SECONDS ?= 60
## HOURS=N FUZZ_JOBS=N  make fuzz-long: hours (fractions allowed, default 1), fuzzing processes (default: the cores)
HOURS ?= 1
FUZZ_JOBS ?= $(shell nproc)
## SIGN_CERT=PATH SIGN_KEY=PATH  make dist signs NPKRNH.DLL and krnh.exe (Authenticode) first
SIGN_CERT ?=
SIGN_KEY ?=
## VERBOSE=1      make demo also prints the browser's plug-in call trace
VERBOSE ?=
## BENCH=host|wine  make bench on one side only (default both)
BENCH ?=
## KRNH_BENCH_REPEATS=N  make bench under Wine: runs of each case, the median shown (default 5)

PRESETS := host win32 sanitize fuzz
BUILDS := $(PRESETS:%=build-%)
# A build for a provider with a signing key (the sample provider), whatever PROVIDER is:
# the DLL and the suites whose cases depend on the key.
SIGNED_PRESETS := host-signed win32-signed
SIGNED_BUILDS := $(SIGNED_PRESETS:%=build-%)
RESULTS := $(PRESETS:%=build/%/test-results) $(SIGNED_PRESETS:%=build/%/test-results) build/sign-check/test-results

.PHONY: help deps build $(BUILDS) $(SIGNED_BUILDS) wine-prefix test fuzz fuzz-long demo bench dist format clean

## make help        this list
help:
	@echo "make targets (each installs what is missing first, from Debian's packages):"
	@sed -n 's/^## make /  make /p' $(MAKEFILE_LIST)
	@echo
	@echo "settings:"
	@sed -n 's/^## \([A-Z_]*=\)/  \1/p' $(MAKEFILE_LIST)

## make deps        install the toolchains, GoogleTest, Wine and the rest from Debian's packages
deps:
	@bash scripts/deps.sh

## make build-PRESET  configure and build one preset: host, win32, sanitize or fuzz
# Under make test a build's output goes to build/test-logs/build/, a line on the screen.
logged = $(if $(KRNH_LOGGED),bash scripts/logged.sh $(1))
$(BUILDS): build-%: deps
	+@$(call logged,$*) sh -c 'cmake --preset $* -DKRNH_PROVIDER_FILE="$(PROVIDER_FILE)" >/dev/null && cmake --build --preset $*'

## make build-host-signed, build-win32-signed  the same for the sample provider, which signs its files
$(SIGNED_BUILDS): build-%: deps
	+@$(call logged,$*) sh -c 'cmake --preset $* >/dev/null && cmake --build --preset $*'

## make build       both targets: build/host (winsim) and build/win32 (NPKRNH.DLL, krnh.exe)
build: build-host build-win32

## make wine-prefix the tests' Wine prefix, build/wineprefix, with its server up
wine-prefix: deps
	@bash scripts/wine-prefix.sh

## make test        every suite of both targets, sanitizers, fuzzers, signed package, reproducibility: a line each
# All output goes to build/test-logs/; the summary names every failed and skipped case.
# The fuzzers and the second build run beside the Wine suites, which take one core at a time.
test: KRNH_LOGGED = 1
test: build-host build-win32 build-sanitize build-fuzz $(SIGNED_BUILDS) wine-prefix
	@python3 scripts/test-run.py $(JOBS) $(FUZZ_SECONDS)

## make fuzz        the fuzz targets for FUZZ_SECONDS each (findings in build/fuzz/artifacts)
fuzz: build-fuzz
	@bash scripts/fuzz.sh $(FUZZ_SECONDS)

## make fuzz-long   every fuzz target in fork mode on FUZZ_JOBS cores for HOURS: executions, coverage, crashes
fuzz-long: build-fuzz
	@bash scripts/fuzz.sh --long $(HOURS) $(FUZZ_JOBS)

## make demo        NPKRNH.DLL under Wine on a fresh machine with a sign-up file for the provider: what it changed
demo:
	@mkdir -p build
	@echo "demo: building both targets (log: build/demo.log) ..."
	@$(MAKE) build-host build-win32 >build/demo.log 2>&1 || \
	  { tail -n 30 build/demo.log; echo "demo: the build failed; all of it is in build/demo.log"; exit 1; }
	@KRNH_DEMO_TRACE=$(VERBOSE) bash scripts/demo.sh

## make bench       the run against its I/O floor (BENCH=host or BENCH=wine for one), the DLL's size
bench: build-host build-win32 build-win32-signed
	@bash scripts/bench.sh $(BENCH)

## make dist        dist/npkrnh-VERSION-PROVIDER.zip: NPKRNH.DLL, krnh.exe, INSTALL.md, the docs, SHA256SUMS
dist: build-win32
	@SIGN_CERT="$(if $(SIGN_CERT),$(abspath $(SIGN_CERT)))" SIGN_KEY="$(if $(SIGN_KEY),$(abspath $(SIGN_KEY)))" \
	  bash scripts/dist.sh dist

## make format      the house style (.clang-format) on the files scripts/formatted-files names
format: deps
	@bash scripts/format.sh

## make clean       remove build/ and dist/
clean:
	rm -rf build dist

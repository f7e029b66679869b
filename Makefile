SHELL := /bin/bash
# Everything a fresh Debian 12 machine needs, each target installing the packages it uses first:
# plain `make` builds the plug-ins and the command-line tools, `make demo` renders through a pulled
# chain, `make test` builds and runs every test, `make install` installs (README, "Install").

BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)

FUZZ_SECONDS ?= 600
FUZZERS := state xml preset renderinput
# The targets that read state documents may grow inputs to a megabyte from the start (large,
# deep and instruction-filled documents are where JUCE's parser failed), with XML's tokens.
XML_FUZZERS := state xml preset
XML_FUZZ_OPTIONS := -max_len=1048576 -len_control=0 -dict=tests/fuzz/xml.dict
OTHER_FUZZ_OPTIONS := -max_len=65536

.PHONY: all deps deps-build configure configure-build build demo test install install-built uninstall asan tsan fuzz fuzz-ci bench bench-peers clean

all: configure-build
	@ninja -C "$(BUILD_DIR)" pelmora_install_set Pelmora_All pelmora-validate

# What building and running the plug-ins and the render tool needs, and everything else the tests,
# sanitizers, fuzzers and benchmarks use.
deps-build:
	@bash scripts/install-deps.sh build

deps:
	@bash scripts/install-deps.sh build test

CMAKE_CONFIGURE = cmake -S . -B "$(BUILD_DIR)" -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

# A build folder first configured by a target that needs no tests leaves them out, since their
# packages may be missing; `make build` and `make test` turn them on, and they stay on.
configure-build: deps-build
	@testing=; [ -f "$(BUILD_DIR)/CMakeCache.txt" ] || testing=-DBUILD_TESTING=OFF; \
	 $(CMAKE_CONFIGURE) $$testing > /dev/null

configure: deps
	@$(CMAKE_CONFIGURE) -DBUILD_TESTING=ON > /dev/null

build: configure
	@ninja -C "$(BUILD_DIR)"

demo: configure-build
	@ninja -C "$(BUILD_DIR)" pelmora-render
	@"$(BUILD_DIR)/tools/pelmora-render" -o "$(BUILD_DIR)/pelmora-demo.wav" --tail 2

test: build
	@ctest --test-dir "$(BUILD_DIR)" --output-on-failure -j $(JOBS)

# Where `make install` puts things: PREFIX (default ~/.local), VST3_DIR and LV2_DIR (defaults in
# cmake/InstallSteps.cmake). They reach the install step as environment variables taken as they
# were given, never spliced into a command line, so a path with spaces, quotes, a leading dash or a
# dollar sign stays one path.
override PREFIX := $(value PREFIX)
override VST3_DIR := $(value VST3_DIR)
override LV2_DIR := $(value LV2_DIR)
export PREFIX VST3_DIR LV2_DIR
# Sets the shell's `prefix`: PREFIX, or the user's ~/.local. It is checked here as well as by the
# install step, since CMake's command line takes a value with a leading dash for an option.
SET_PREFIX = prefix="$${PREFIX:-$${HOME:?is not set: give PREFIX}/.local}"; \
	case "$$prefix" in /*) ;; *) echo "PREFIX must be an absolute path, not '$$prefix'" >&2; exit 2 ;; esac

# Builds only what is installed, then installs it with the build's CMake install rules.
install: configure-build
	@ninja -C "$(BUILD_DIR)" pelmora_install_set
	@$(MAKE) --no-print-directory install-built

# What `install` copies, from a build that already holds it.
install-built:
	@$(SET_PREFIX); PELMORA_VST3_DIR="$$VST3_DIR" PELMORA_LV2_DIR="$$LV2_DIR" cmake --install "$(BUILD_DIR)" --prefix "$$prefix"

# Removes exactly what installing into PREFIX wrote, as listed in its manifest; needs no build.
uninstall:
	@$(SET_PREFIX); cmake -D "PREFIX=$$prefix" -P cmake/Uninstall.cmake

# Benchmarks (Google Benchmark), never part of the tests' verdict.
bench: deps
	@cmake -S . -B "$(BUILD_DIR)" -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DPELMORA_BENCH=ON > /dev/null
	@ninja -C "$(BUILD_DIR)" pelmora_bench
	@"$(BUILD_DIR)/bench/pelmora_bench" --benchmark_min_time=0.2 $(BENCH_ARGS)

# Pelmora's LV2 against other LV2 effects in the project's own host (docs/PERFORMANCE.md), with
# the peer plug-ins' Debian packages; fails when a row or a chain is above one of its targets
# (bench/targets.list, bench/chains.list).
bench-peers:
	@bash scripts/install-deps.sh build test peers
	@cmake -S . -B "$(BUILD_DIR)" -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DPELMORA_BENCH=ON > /dev/null
	@ninja -C "$(BUILD_DIR)" pelmora-lv2host pelmora-bench-signal PelmoraBench_LV2 pelmora-render
	@bash bench/peers.sh --build "$(BUILD_DIR)"

# The whole suite under AddressSanitizer + UndefinedBehaviorSanitizer, and the concurrency tests
# under ThreadSanitizer; each in a build folder of its own. The sanitized suite leaves out the tests
# of what it does not build: the plug-in bundles in hosts and the install set.
asan: deps
	@cmake -S . -B "$(BUILD_DIR)-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMORA_SANITIZE=address,undefined > /dev/null
	@ninja -C "$(BUILD_DIR)-asan" pelmora_tests
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir "$(BUILD_DIR)-asan" --output-on-failure -j $(JOBS) -E 'lv2_bundle|lv2_options|lv2file_|validate_|jalv_|ardour_|make_install'

tsan: deps
	@cmake -S . -B "$(BUILD_DIR)-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMORA_SANITIZE=thread > /dev/null
	@ninja -C "$(BUILD_DIR)-tsan" pelmora_tests
	@TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
		ctest --test-dir "$(BUILD_DIR)-tsan" --output-on-failure -j $(JOBS) -R 'Concurrency'

# libFuzzer targets (clang, with AddressSanitizer and UndefinedBehaviorSanitizer), each run for
# FUZZ_SECONDS from the committed seed corpus; new inputs go to $(BUILD_DIR)-fuzz/corpus, crashes
# to $(BUILD_DIR)-fuzz/crashes. `make fuzz-ci` is the short run CI does.
fuzz: deps
	@CC=clang-14 CXX=clang++-14 cmake -S . -B "$(BUILD_DIR)-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DPELMORA_FUZZ=ON -DBUILD_TESTING=OFF -DPELMORA_SANITIZE=address,undefined,fuzzer-no-link > /dev/null
	@ninja -C "$(BUILD_DIR)-fuzz" $(addprefix fuzz_,$(FUZZERS))
	@mkdir -p "$(BUILD_DIR)-fuzz/crashes"
	@set -e; for f in $(FUZZERS); do \
		mkdir -p "$(BUILD_DIR)-fuzz/corpus/$$f"; \
		echo "== fuzz_$$f for $(FUZZ_SECONDS) s"; \
		case " $(XML_FUZZERS) " in *" $$f "*) options="$(XML_FUZZ_OPTIONS)" ;; *) options="$(OTHER_FUZZ_OPTIONS)" ;; esac; \
		"$(BUILD_DIR)-fuzz/tests/fuzz/fuzz_$$f" -max_total_time=$(FUZZ_SECONDS) -timeout=20 $$options -print_final_stats=1 \
			-artifact_prefix="$(BUILD_DIR)-fuzz/crashes/$$f-" "$(BUILD_DIR)-fuzz/corpus/$$f" tests/fuzz/corpus/$$f 2>&1 \
			| grep -E "^(#[0-9]+ *DONE|stat::number_of_executed_units|ERROR|SUMMARY)|Test unit written" ; \
		test $${PIPESTATUS[0]} -eq 0; \
		largest=$$(find "$(BUILD_DIR)-fuzz/corpus/$$f" -type f -printf '%s\n' | sort -n | tail -1); \
		echo "largest new input: $${largest:-none} bytes"; \
	done

fuzz-ci:
	@$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=60

clean:
	@rm -rf -- "$(BUILD_DIR)" "$(BUILD_DIR)-asan" "$(BUILD_DIR)-tsan" "$(BUILD_DIR)-fuzz"

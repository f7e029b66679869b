SHELL := /bin/bash
# Everything a fresh Debian 12 machine needs: `make demo` renders through a pulled chain,
# `make test` builds and runs every test.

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

.PHONY: all deps configure build demo test install install-built uninstall asan tsan fuzz fuzz-ci bench bench-peers clean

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

# The render tool with its man page and bash completion under PREFIX, and the plug-ins where
# Linux hosts look for a user's own: ~/.vst3 and ~/.lv2.
PREFIX ?= $(HOME)/.local
VST3_DIR ?= $(HOME)/.vst3
LV2_DIR ?= $(HOME)/.lv2
ARTEFACTS = $(BUILD_DIR)/Pelmora_artefacts/$(BUILD_TYPE)
INSTALLED_TOOL = $(PREFIX)/bin/pelmora-render
INSTALLED_MAN = $(PREFIX)/share/man/man1/pelmora-render.1
INSTALLED_COMPLETION = $(PREFIX)/share/bash-completion/completions/pelmora-render

install: build
	@$(MAKE) --no-print-directory install-built

# What `install` copies, from a build that already exists.
install-built:
	@install -D -m 755 $(BUILD_DIR)/tools/pelmora-render $(INSTALLED_TOOL)
	@if [ -f $(BUILD_DIR)/tools/pelmora-render.1 ]; then install -D -m 644 $(BUILD_DIR)/tools/pelmora-render.1 $(INSTALLED_MAN); \
	 else echo "No man page: help2man was not installed when the build was configured"; fi
	@install -D -m 644 tools/render/pelmora-render.bash-completion $(INSTALLED_COMPLETION)
	@mkdir -p $(VST3_DIR) $(LV2_DIR)
	@rm -rf $(VST3_DIR)/Pelmora.vst3 $(LV2_DIR)/Pelmora.lv2
	@cp -R $(ARTEFACTS)/VST3/Pelmora.vst3 $(VST3_DIR)/
	@cp -R $(ARTEFACTS)/LV2/Pelmora.lv2 $(LV2_DIR)/
	@echo "Installed $(INSTALLED_TOOL), its man page and completion; the plug-ins in $(VST3_DIR) and $(LV2_DIR)"

uninstall:
	@rm -f $(INSTALLED_TOOL) $(INSTALLED_MAN) $(INSTALLED_COMPLETION)
	@rm -rf $(VST3_DIR)/Pelmora.vst3 $(LV2_DIR)/Pelmora.lv2
	@echo "Removed pelmora-render from $(PREFIX) and the plug-ins from $(VST3_DIR) and $(LV2_DIR)"

# Benchmarks (Google Benchmark), never part of the tests' verdict.
bench: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DPELMORA_BENCH=ON > /dev/null
	@ninja -C $(BUILD_DIR) pelmora_bench
	@$(BUILD_DIR)/bench/pelmora_bench --benchmark_min_time=0.2 $(BENCH_ARGS)

# Pelmora's LV2 against other LV2 effects in the project's own host (docs/PERFORMANCE.md), with
# the peer plug-ins' Debian packages; fails when one of Pelmora's own effects is slower than its
# fastest peer.
bench-peers:
	@bash scripts/install-deps.sh --peers
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DPELMORA_BENCH=ON > /dev/null
	@ninja -C $(BUILD_DIR) pelmora-lv2host pelmora-bench-signal PelmoraBench_LV2
	@bash bench/peers.sh --build $(BUILD_DIR)

# The whole suite under AddressSanitizer + UndefinedBehaviorSanitizer, and the concurrency tests
# under ThreadSanitizer; each in a build folder of its own.
asan: deps
	@cmake -S . -B $(BUILD_DIR)-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMORA_SANITIZE=address,undefined > /dev/null
	@ninja -C $(BUILD_DIR)-asan pelmora_tests
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir $(BUILD_DIR)-asan --output-on-failure -j $(JOBS) -E 'lv2_bundle|lv2_options|lv2file_|validate_|jalv_|ardour_'

tsan: deps
	@cmake -S . -B $(BUILD_DIR)-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMORA_SANITIZE=thread > /dev/null
	@ninja -C $(BUILD_DIR)-tsan pelmora_tests
	@TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
		ctest --test-dir $(BUILD_DIR)-tsan --output-on-failure -j $(JOBS) -R 'Concurrency'

# libFuzzer targets (clang, with AddressSanitizer and UndefinedBehaviorSanitizer), each run for
# FUZZ_SECONDS from the committed seed corpus; new inputs go to $(BUILD_DIR)-fuzz/corpus, crashes
# to $(BUILD_DIR)-fuzz/crashes. `make fuzz-ci` is the short run CI does.
fuzz: deps
	@CC=clang-14 CXX=clang++-14 cmake -S . -B $(BUILD_DIR)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DPELMORA_FUZZ=ON -DBUILD_TESTING=OFF -DPELMORA_SANITIZE=address,undefined,fuzzer-no-link > /dev/null
	@ninja -C $(BUILD_DIR)-fuzz $(addprefix fuzz_,$(FUZZERS))
	@mkdir -p $(BUILD_DIR)-fuzz/crashes
	@set -e; for f in $(FUZZERS); do \
		mkdir -p $(BUILD_DIR)-fuzz/corpus/$$f; \
		echo "== fuzz_$$f for $(FUZZ_SECONDS) s"; \
		case " $(XML_FUZZERS) " in *" $$f "*) options="$(XML_FUZZ_OPTIONS)" ;; *) options="$(OTHER_FUZZ_OPTIONS)" ;; esac; \
		$(BUILD_DIR)-fuzz/tests/fuzz/fuzz_$$f -max_total_time=$(FUZZ_SECONDS) -timeout=20 $$options -print_final_stats=1 \
			-artifact_prefix=$(BUILD_DIR)-fuzz/crashes/$$f- $(BUILD_DIR)-fuzz/corpus/$$f tests/fuzz/corpus/$$f 2>&1 \
			| grep -E "^(#[0-9]+ *DONE|stat::number_of_executed_units|ERROR|SUMMARY)|Test unit written" ; \
		test $${PIPESTATUS[0]} -eq 0; \
		largest=$$(find $(BUILD_DIR)-fuzz/corpus/$$f -type f -printf '%s\n' | sort -n | tail -1); \
		echo "largest new input: $${largest:-none} bytes"; \
	done

fuzz-ci:
	@$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=60

clean:
	@rm -rf $(BUILD_DIR) $(BUILD_DIR)-asan $(BUILD_DIR)-tsan $(BUILD_DIR)-fuzz

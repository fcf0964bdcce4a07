# Two entry points for a fresh machine: `make run` and `make test`. Each
# target installs only what it needs (tools/install_deps.sh): `make run`
# the compiler, CMake, Ninja and curses; `make test` GoogleTest too;
# `make bench` Google Benchmark and hyperfine; `make bench-compare`
# hyperfine, sc, GNU time and valgrind; `make fuzz` clang.
JOBS    ?= $(shell nproc)
BUILD   := build
ASAN    := build-asan
FUZZB   := build-fuzz
FUZZFAST := build-fuzz-fast
DEMO    := demo/work
US2023  := demo/us2023
PREFIX  ?= /usr/local
DESTDIR ?=
# Ninja's progress lines stay out of the way; warnings and errors still show.
QUIET   := -- --quiet

.PHONY: deps configure build program run demo test test-asan crash bench bench-deps bench-compare fuzz fuzz-fast install deb clean

deps:
	@bash tools/install_deps.sh run

$(BUILD)/build.ninja: CMakeLists.txt | deps
	@echo "Configuring ORVEK in $(BUILD)/ and building it; the first build takes a minute or two ..."
	@mkdir -p $(BUILD)
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >$(BUILD)/configure.log 2>&1 \
	  || { cat $(BUILD)/configure.log; exit 1; }

configure: $(BUILD)/build.ninja

# The program and the demo maker alone: what `make run` needs.
program: deps $(BUILD)/build.ninja
	@cmake --build $(BUILD) -j $(JOBS) --target orvek orvek_make_demo $(QUIET)

# Everything the configuration has (the tests when GoogleTest is there).
build: deps $(BUILD)/build.ninja
	@cmake --build $(BUILD) -j $(JOBS) $(QUIET)

demo: program
	@if [ ! -d $(DEMO) ]; then ./$(BUILD)/orvek_make_demo $(DEMO); fi
	@if [ ! -d $(US2023) ]; then ./$(BUILD)/orvek_make_demo --us2023=$(US2023); fi

run: demo
	cd $(DEMO) && ../../$(BUILD)/orvek

test:
	@bash tools/install_deps.sh test
	@mkdir -p $(BUILD)
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEK_TESTS=ON >$(BUILD)/configure.log 2>&1 \
	  || { cat $(BUILD)/configure.log; exit 1; }
	@cmake --build $(BUILD) -j $(JOBS) $(QUIET)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300
	$(MAKE) test-asan

test-asan:
	@bash tools/install_deps.sh test
	@mkdir -p $(ASAN)
	@cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVEK_SANITIZE=ON -DORVEK_BENCH=OFF -DORVEK_TESTS=ON \
	  >$(ASAN)/configure.log 2>&1 || { cat $(ASAN)/configure.log; exit 1; }
	@cmake --build $(ASAN) -j $(JOBS) $(QUIET)
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 600 -LE terminal

# Every command that changes a file, killed at each call that changes the
# disk and failed at each step of its commit, over large files; make test
# runs the same sweeps over small ones.
crash:
	@bash tools/install_deps.sh test
	@mkdir -p $(BUILD)
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEK_TESTS=ON >$(BUILD)/configure.log 2>&1 \
	  || { cat $(BUILD)/configure.log; exit 1; }
	@cmake --build $(BUILD) -j $(JOBS) --target test_engine_session $(QUIET)
	@start=$$(date +%s); \
	  ORVEK_CRASH_LARGE=1 ./$(BUILD)/test_engine_session --gtest_filter='EveryCommand/CrashSweep.*' --gtest_brief=1 \
	  || exit 1; echo "crash sweeps over large files: $$(( $$(date +%s) - start )) s"

bench:
	@bash tools/install_deps.sh bench
	@mkdir -p $(BUILD)
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEK_BENCH=ON >$(BUILD)/configure.log 2>&1 \
	  || { cat $(BUILD)/configure.log; exit 1; }
	@cmake --build $(BUILD) -j $(JOBS) $(QUIET)
	@for b in $(BUILD)/orvek_bench_*; do \
	  case $$b in *.json) continue;; esac; \
	  echo "== $$b"; \
	  $$b --benchmark_out=$$b.json --benchmark_out_format=json || exit 1; \
	done

# Whole-process times of the interactive run and of --recalc against sc and
# the static floor on the same graphs, validation, the fit over 1k..28k cells
# and peak memory, then each speed goal met or not (about three minutes).
# hyperfine, sc, GNU time and valgrind are installed here only, never for
# run or test. Without them (and no root to install them) the comparison
# says what is missing and goes on. ROUNDS=N sets the rounds (10).
bench-deps:
	@bash tools/install_deps.sh compare || true

bench-compare: bench-deps program
	@cmake --build $(BUILD) -j $(JOBS) --target orvek_make_bench_files orvek_minimal_evaluator $(QUIET)
	@bash bench/compare.sh $(BUILD) $(or $(ROUNDS),10)

fuzz:
	@bash tools/install_deps.sh fuzz
	CXX=clang++ cmake -S . -B $(FUZZB) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEK_FUZZ=ON -DORVEK_BENCH=OFF -DORVEK_TESTS=OFF
	cmake --build $(FUZZB) -j $(JOBS) $(QUIET)

# Long runs: undefined behaviour only and no comparison tracing, several
# times the inputs a second of the thorough build above. What such a run
# finds is then run again in the thorough build (see the README).
fuzz-fast:
	@bash tools/install_deps.sh fuzz
	CXX=clang++ cmake -S . -B $(FUZZFAST) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEK_FUZZ=ON -DORVEK_BENCH=OFF \
	  -DORVEK_TESTS=OFF -DORVEK_FUZZ_SANITIZERS=undefined -DORVEK_FUZZ_TRACE_CMP=OFF
	cmake --build $(FUZZFAST) -j $(JOBS) $(QUIET)

# make install [PREFIX=/usr/local] [DESTDIR=staging]: the program, stripped
# as in the package, orvek(1) and the README.
install: program
	@cmake --build $(BUILD) -j $(JOBS) --target orvek_manual $(QUIET)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

# make deb: build/orvek_4.01_<arch>.deb, for /usr, with its runtime dependencies.
deb: program
	@bash tools/install_deps.sh deb
	@cmake --build $(BUILD) -j $(JOBS) --target orvek_manual $(QUIET)
	cd $(BUILD) && cpack -G DEB
	@ls $(BUILD)/orvek_*.deb

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZB) $(FUZZFAST)

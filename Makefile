# Two entry points for a fresh machine: `make run` and `make test`.
JOBS   ?= $(shell nproc)
BUILD  := build
ASAN   := build-asan
FUZZB  := build-fuzz
DEMO   := demo/work

.PHONY: deps configure build run demo test test-asan bench fuzz clean

deps:
	@bash tools/install_deps.sh

$(BUILD)/build.ninja: CMakeLists.txt | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	@if [ ! -d $(DEMO) ]; then ./$(BUILD)/orvek_make_demo $(DEMO); fi

run: demo
	cd $(DEMO) && ../../$(BUILD)/orvek

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300
	$(MAKE) test-asan

test-asan: deps
	cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVEK_SANITIZE=ON -DORVEK_BENCH=OFF
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 600 -LE terminal

bench: build
	@for b in $(BUILD)/orvek_bench_*; do \
	  echo "== $$b"; \
	  $$b --benchmark_out=$$b.json --benchmark_out_format=json || exit 1; \
	done

fuzz: deps
	CXX=clang++ cmake -S . -B $(FUZZB) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEK_FUZZ=ON -DORVEK_BENCH=OFF
	cmake --build $(FUZZB) -j $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN) $(FUZZB)

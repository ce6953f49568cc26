# Thin wrapper over CMake. `make run` builds and runs the program (`make run PEER=1`: online
# against the loopback peer); `make test` builds and runs every test twice: under the sanitizers
# (Debug, gcc, with every fuzz target replaying its corpus) and in the optimised configuration
# (Release, clang), where address reuse, uninitialised memory, timing and the other compiler's
# warnings show up differently; `make bench` builds and runs the benchmarks.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test

# One Release tree serves the program, the optimised tests and the benchmarks. It is built with
# clang and the test tree with gcc, so every source meets both compilers at no extra cost; warnings
# are errors in both.
RELEASE_CONFIG := -DCMAKE_BUILD_TYPE=Release -DKELNO_TESTS=ON -DKELNO_BENCH=ON \
	-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKELNO_WERROR=ON
# The benchmarks are built in the Release tree only: timings under the sanitizers mean nothing.
# Line tables only (-g1): sanitizer reports keep their files and lines, and the tree builds in about
# two thirds of the time full debug information takes.
TEST_CONFIG := -DCMAKE_BUILD_TYPE=Debug -DKELNO_SANITIZE=ON -DKELNO_TESTS=ON -DKELNO_BENCH=OFF \
	-DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DKELNO_WERROR=ON

.PHONY: deps run test bench clean

deps:
	@bash scripts/install-deps.sh

# Configured again when this file changes, so that a tree made with older options follows.
$(RELEASE_DIR)/build.ninja: Makefile | deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja $(RELEASE_CONFIG)
	@touch $@

$(TEST_DIR)/build.ninja: Makefile | deps
	cmake -S . -B $(TEST_DIR) -G Ninja $(TEST_CONFIG)
	@touch $@

KELNO := $(RELEASE_DIR)/tools/kelno/kelno
KPEER := $(RELEASE_DIR)/tools/kpeer/kpeer
PEER_SCENARIO := $(RELEASE_DIR)/testing/peer/levels/offlinetutorial_b-2.peer

# `make run` plays the demo offline on <build>/data; `make run PEER=1` plays it online against
# the loopback peer: kpeer listens (it prints "NAME PORT" per listener), the client logs in to its
# login port, and kpeer is stopped by its process id when the client ends. Both build
# tools/kshot as well, so that its README's examples run in this tree.
run: deps $(RELEASE_DIR)/build.ninja
ifeq ($(PEER),)
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target kelno kshot kelno_demo_data
	KELNO_START=offline $(KELNO)
else
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target kelno kpeer kshot kelno_demo_data
	@ports=$$(mktemp); \
	$(KPEER) $(PEER_SCENARIO) --stay > $$ports & peer=$$!; \
	port=; for i in $$(seq 50); do \
	  port=$$(awk '$$1 == "login" { print $$2; exit }' $$ports); \
	  [ -n "$$port" ] && break; kill -0 $$peer 2>/dev/null || break; sleep 0.1; \
	done; \
	if [ -z "$$port" ]; then echo "kpeer gave no login port" >&2; kill $$peer 2>/dev/null; rm -f $$ports; exit 1; fi; \
	echo "kpeer: login port $$port"; \
	status=0; KELNO_START=online KELNO_LOGIN_HOSTS=127.0.0.1 KELNO_LOGIN_PORT=$$port $(KELNO) || status=$$?; \
	kill $$peer 2>/dev/null; wait $$peer 2>/dev/null; rm -f $$ports; exit $$status
endif

test: deps $(TEST_DIR)/build.ninja $(RELEASE_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(TEST_DIR) --output-on-failure --no-tests=error -j $(JOBS)
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	ctest --test-dir $(RELEASE_DIR) --output-on-failure --no-tests=error -j $(JOBS)

bench: deps $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	@for b in $(RELEASE_DIR)/bench/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf build

# The two commands: `make run` builds and starts the game, `make test` builds and runs every test.
JOBS ?= $(shell nproc)
RELEASE := build/release
DEBUG := build/debug
SANITIZE := build/sanitize
TSAN := build/tsan
FUZZ := build/fuzz
FUZZ_SECONDS ?= 60
# WERROR=ON turns warnings into errors (CI); unset, the build folder keeps its setting.
CONFIGURE_FLAGS := $(if $(WERROR),-DSALON_WERROR=$(WERROR))

.PHONY: run test deps release debug bench gallery serve sanitize tsan fuzz clean

deps:
	@scripts/install-deps

release: deps
	@cmake --preset release $(CONFIGURE_FLAGS) >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS)

debug: deps
	@cmake --preset debug $(CONFIGURE_FLAGS) >/dev/null
	@cmake --build $(DEBUG) -j $(JOBS)

run: release
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display here; for a screenshot run: $(RELEASE)/salon --headless --frames 120 --screenshot shot.png"; \
	else \
	  $(RELEASE)/salon $(ARGS); \
	fi

test: debug
	@cd $(DEBUG) && ctest --output-on-failure -j $(JOBS)

sanitize: deps
	@cmake --preset sanitize $(CONFIGURE_FLAGS) >/dev/null
	@cmake --build $(SANITIZE) -j $(JOBS)
	@cd $(SANITIZE) && ctest --output-on-failure -j $(JOBS)

# ThreadSanitizer: the engine's tests (the renderer's worker threads among them).
tsan: deps
	@cmake --preset tsan $(CONFIGURE_FLAGS) >/dev/null
	@cmake --build $(TSAN) -j $(JOBS) --target engine_tests
	@cd $(TSAN) && ctest --output-on-failure -j $(JOBS)

bench: release
	@# Ten repetitions of each benchmark; min, median and max of each figure over them.
	@for b in $(RELEASE)/bench/*_bench; do echo "== $$b"; \
	  $$b --benchmark_repetitions=10 --benchmark_format=json 2>/dev/null | scripts/bench-summary; done

# The stand-in of the maker's servers with the shipped fixtures, until Ctrl-C; it prints the game command.
serve: deps
	@cmake --preset release >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS) --target maker_server salon
	@echo "request log: $(RELEASE)/maker_server_requests.jsonl"
	@$(RELEASE)/maker_server --game $(RELEASE)/salon --log $(RELEASE)/maker_server_requests.jsonl

gallery: release
	@cmake --build $(RELEASE) --target gallery
	@echo "gallery: $(RELEASE)/gallery/"

# Every fuzz target for FUZZ_SECONDS, from its seeds; what it finds goes to build/fuzz/corpus/<target>.
fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build $(FUZZ) -j $(JOBS) --target fuzz_targets
	@for f in $(FUZZ)/fuzz/*_fuzz; do \
	  name=$$(basename $$f); echo "== $$name ($(FUZZ_SECONDS) s)"; mkdir -p $(FUZZ)/corpus/$$name; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 $(FUZZ)/corpus/$$name fuzz/corpus/$$name || exit 1; \
	done

clean:
	rm -rf build

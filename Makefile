# The two commands: `make run` builds and starts the game, `make test` builds and runs every test.
JOBS ?= $(shell nproc)
RELEASE := build/release
DEBUG := build/debug
SANITIZE := build/sanitize

.PHONY: run test deps release debug bench gallery sanitize clean

deps:
	@scripts/install-deps

release: deps
	@cmake --preset release >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS)

debug: deps
	@cmake --preset debug >/dev/null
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
	@cmake --preset sanitize >/dev/null
	@cmake --build $(SANITIZE) -j $(JOBS)
	@cd $(SANITIZE) && ctest --output-on-failure -j $(JOBS)

bench: release
	@# Ten repetitions of each benchmark; min, median and max of each figure over them.
	@for b in $(RELEASE)/bench/*_bench; do echo "== $$b"; \
	  $$b --benchmark_repetitions=10 --benchmark_format=json 2>/dev/null | scripts/bench-summary; done

gallery: release
	@cmake --build $(RELEASE) --target gallery
	@echo "gallery: $(RELEASE)/gallery/"

clean:
	rm -rf build

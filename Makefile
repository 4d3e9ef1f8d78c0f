# The two commands of the README. Each does all set-up on a fresh machine.
BUILD_DIR ?= build
APP ?=

.PHONY: run test build setup

run: build
	@tools/run-app-interactive "$(BUILD_DIR)/kestrune" $(APP)

test: build
	@tools/run-tests "$(BUILD_DIR)"

build: setup
	@cmake -S . -B "$(BUILD_DIR)" -G Ninja >/dev/null
	@cmake --build "$(BUILD_DIR)"

setup:
	@tools/setup

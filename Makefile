BUILD ?= build

.PHONY: all deps configure build run test clean install

all: build

deps:
	@bash scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD)

# Only what the application needs: not the tests and benchmarks.
run: configure
	cmake --build $(BUILD) --target RavelsundDuvadid
	./$(BUILD)/bin/ravelsund

test: build
	bash scripts/run-tests $(BUILD)

clean:
	rm -rf $(BUILD)

# Installs under PREFIX (default /usr/local); DESTDIR for packaging.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

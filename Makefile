# The two commands of the README; everything else lives in scripts/.
.PHONY: run test

run:
	scripts/run

test:
	scripts/test

# The Windows program and its installer, cross-built (build-windows/).
.PHONY: windows
windows:
	scripts/windows

# Benchmarks, each against a baseline of the same run; not part of `make test`.
.PHONY: bench
bench:
	scripts/bench

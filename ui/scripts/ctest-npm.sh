#!/bin/sh
# Runs one of the interface's npm scripts for CTest. The Node packages come from
# scripts/build (npm ci); without them the test is reported as skipped, not failed.
cd "$(dirname "$0")/.." || exit 1
if [ ! -x node_modules/.bin/vitest ] || [ ! -x node_modules/.bin/eslint ]; then
  echo "ui/node_modules is missing: run scripts/build (it runs npm ci) first"
  exit 77
fi
exec npm run --silent "$1"

# Sourced by the packaging checks' scripts beside it, from the top of the
# sources: what each of them runs commands with.

# Runs a command after showing it, as CI's log shows every command.
run() {
  echo "+ $*"
  "$@"
}

# The version of project(VERSION) as a configured build holds it.
project_version() { # build folder
  sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"
}

// peak_rss_run REPORT_FD PROGRAM [ARGS...]: runs PROGRAM with this process's
// standard streams and writes "<peak RSS in KiB> <wait status>" to REPORT_FD
// when it ends; exits 0 unless it could not run it.
//
// Why a launcher: Linux carries a process's peak RSS across exec, so a child
// forked straight from the Python test would report the interpreter's memory
// as its own. Forked from this small process, it starts from next to nothing.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: peak_rss_run REPORT_FD PROGRAM [ARGS...]\n");
    return 2;
  }
  const int report_fd = std::atoi(argv[1]);
  fcntl(report_fd, F_SETFD, FD_CLOEXEC);
  const pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) return 2;
  }
  char line[64];
  const int length = std::snprintf(line, sizeof line, "%ld %d\n", usage.ru_maxrss, status);
  if (length <= 0 || write(report_fd, line, static_cast<std::size_t>(length)) != length) return 2;
  return 0;
}

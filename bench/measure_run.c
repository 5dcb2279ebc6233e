/* measure_run PROGRAM [ARGS...]: runs PROGRAM on this process's standard
 * input and output and reports, on standard error, "wall_ns cpu_ns
 * peak_rss_kib".
 * Exits with PROGRAM's status.
 *
 * Why a separate launcher: Linux carries a process's peak RSS across exec,
 * and a child started by vfork (as Python's posix_spawn does) or forked from
 * a large interpreter starts its count at the parent's size. A small process
 * that forks has next to nothing to pass on, so the figure is the program's. */
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long long nanoseconds(struct timeval t) { return t.tv_sec * 1000000000LL + t.tv_usec * 1000LL; }

int main(int argc, char** argv) {
  struct timespec began, ended;
  struct rusage usage;
  int status = 0;
  pid_t child;
  if (argc < 2) {
    fputs("usage: measure_run PROGRAM [ARGS...]\n", stderr);
    return 2;
  }
  clock_gettime(CLOCK_MONOTONIC, &began);
  child = fork();
  if (child == 0) {
    execv(argv[1], argv + 1);
    _exit(127);
  }
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return 2;
  clock_gettime(CLOCK_MONOTONIC, &ended);
  fprintf(stderr, "%lld %lld %ld\n",
          (ended.tv_sec - began.tv_sec) * 1000000000LL + (ended.tv_nsec - began.tv_nsec),
          nanoseconds(usage.ru_utime) + nanoseconds(usage.ru_stime), usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

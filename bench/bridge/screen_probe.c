// Watches a rectangle of the X screen and prints, for each grab, when it was taken and how much
// of it is one colour, so the benchmark can tell from outside when a window first paints.
//
//   screen_probe X Y WIDTH HEIGHT STEP INTERVAL_MS SECONDS
//
// Each line: "<CLOCK_MONOTONIC ns at the end of the grab> <share of the commonest colour among
// the sampled pixels, in per mille>". Sampling every STEP-th pixel in both directions is enough
// for a page's text and gradients and keeps the probe's own CPU use small.

#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static int64_t now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

static int by_value(const void *a, const void *b) {
  const uint32_t x = *(const uint32_t *)a, y = *(const uint32_t *)b;
  return (x > y) - (x < y);
}

int main(int argc, char **argv) {
  if (argc != 8) {
    fprintf(stderr, "usage: screen_probe X Y WIDTH HEIGHT STEP INTERVAL_MS SECONDS\n");
    return 2;
  }
  const int x = atoi(argv[1]), y = atoi(argv[2]), w = atoi(argv[3]), h = atoi(argv[4]);
  const int step = atoi(argv[5]);
  const long interval_ms = atol(argv[6]);
  const int64_t end = now_ns() + (int64_t)atol(argv[7]) * 1000000000;
  // In long series of launches, opening the display now and then failed: a few tries first.
  Display *display = NULL;
  for (int attempt = 0; attempt < 20 && display == NULL; ++attempt) {
    display = XOpenDisplay(NULL);
    if (display == NULL)
      nanosleep(&(struct timespec){0, 100000000}, NULL);
  }
  if (display == NULL || w <= 0 || h <= 0 || step <= 0) {
    fprintf(stderr, "screen_probe: no display or a bad rectangle\n");
    return 2;
  }
  const Window root = DefaultRootWindow(display);
  const int screen = DefaultScreen(display);

  // Shared memory spares the server a 3 MB copy through the socket on every grab.
  XShmSegmentInfo shm = {0};
  XImage *shared = NULL;
  if (XShmQueryExtension(display)) {
    shared = XShmCreateImage(display, DefaultVisual(display, screen),
                             (unsigned)DefaultDepth(display, screen), ZPixmap, NULL, &shm,
                             (unsigned)w, (unsigned)h);
    if (shared != NULL) {
      shm.shmid = shmget(IPC_PRIVATE, (size_t)shared->bytes_per_line * (size_t)h, IPC_CREAT | 0600);
      shm.shmaddr = shared->data = shmat(shm.shmid, NULL, 0);
      shm.readOnly = False;
      XShmAttach(display, &shm);
      XSync(display, False);
      shmctl(shm.shmid, IPC_RMID, NULL); // freed when both ends detach, even if killed
    }
  }

  const size_t capacity = (size_t)((w + step - 1) / step) * (size_t)((h + step - 1) / step);
  uint32_t *samples = malloc(capacity * sizeof *samples);
  const struct timespec pause = {interval_ms / 1000, (interval_ms % 1000) * 1000000};
  while (now_ns() < end) {
    XImage *image = shared;
    if (shared != NULL) {
      XShmGetImage(display, root, shared, x, y, AllPlanes);
    } else {
      image = XGetImage(display, root, x, y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
    }
    const int64_t taken = now_ns();
    size_t n = 0;
    for (int row = step / 2; row < h; row += step)
      for (int col = step / 2; col < w; col += step)
        samples[n++] = (uint32_t)XGetPixel(image, col, row) & 0xffffffu;
    if (image != shared)
      XDestroyImage(image);
    qsort(samples, n, sizeof *samples, by_value);
    size_t best = 0, run = 0;
    for (size_t i = 0; i < n; ++i) {
      run = (i > 0 && samples[i] == samples[i - 1]) ? run + 1 : 1;
      if (run > best)
        best = run;
    }
    printf("%lld %zu\n", (long long)taken, n ? best * 1000 / n : 1000);
    if (fflush(stdout) != 0)
      break; // the reader has gone
    nanosleep(&pause, NULL);
  }
  return 0;
}

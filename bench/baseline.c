/* The comparison baseline: the same dialogue written the plain C-library way,
 * with scanf and printf, the texts as printf formats, standard output flushed
 * after every text. Same arithmetic, in the same order, with the same
 * roundings to single precision. Build with -ffp-contract=off so that no
 * multiply and add are fused.
 *
 * Built with BASELINE_FULLY_BUFFERED defined (baseline_buffered.c), standard
 * output is instead fully buffered in 64 KiB and never flushed by hand: the
 * same calls with the system calls all but taken out, so that what is left
 * is the cost of the C library's reads and writes themselves.
 *
 * It ends when a read returns EOF, which is all the end-of-input handling
 * well-formed input needs; it has no rule for input that no read can use. */
#include <stdio.h>

#ifdef BASELINE_FULLY_BUFFERED
/* 64 KiB: the block tradecalc gathers its own output in. */
static char output_buffer[64 * 1024];
#define START_OUTPUT() setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer)
#define END_TEXT() ((void)0)
#else
#define START_OUTPUT() ((void)0)
#define END_TEXT() fflush(stdout)
#endif

/* "上海股票输入1，深圳股票输入2: " in GBK. */
static const char kMarketPrompt[] =
    "\xC9\xCF\xBA\xA3\xB9\xC9\xC6\xB1\xCA\xE4\xC8\xEB" "1"
    "\xA3\xAC\xC9\xEE\xDB\xDA\xB9\xC9\xC6\xB1\xCA\xE4\xC8\xEB" "2: ";

static const char kUsageBanner[] =
    "====================================\n"
    "\xCA\xB9\xD3\xC3\xB8\xF1\xCA\xBD\xC2\xF2\xC8\xEB\xBC\xDB\xB8\xF1,"
    "\xC2\xF4\xB3\xF6\xBC\xDB\xB8\xF1,\xC2\xF2\xC8\xEB\xB9\xC9\xCA\xFD.\n"
    "\xBE\xD9\xC0\xFD\xCB\xB5\xC3\xF7" "7.04,7.25,1000\n"
    "\xBE\xCD\xCA\xC7\xCB\xB5" "7.04\xC2\xF2\xC8\xEB,7.25\xC2\xF4\xB3\xF6,"
    "\xBD\xBB\xD2\xD7\xC1\xBF\xCA\xC7" "1000\n"
    "====================================\n";

static const char kResultFormat[] =
    "\xC2\xF2\xC8\xEB\xCD\xB6\xC8\xEB\xD7\xCA\xBD\xF0%f\n"
    "\xC2\xF4\xB3\xF6\xBB\xF1\xB5\xC3\xD7\xCA\xBD\xF0%f\n"
    "\xC0\xFB\xC8\xF3\xCA\xC7%f\n";

static const double kChargeRate15 = 0.0015;
static const double kChargeRate30 = 0.003;
static const float kShareCharge = 0.001f;
static const float kFlatCharge = 1.0f;
static const float kShareThreshold = 1000.0f;

/* A real store, so that the rounding to single precision happens. */
static double single(double x) {
  volatile float stored = (float)x;
  return stored;
}

static double shenzhen_buy_cost(float p, float n) {
  double v = (double)p * n, r15 = v * kChargeRate15, r30 = v * kChargeRate30;
  return (r15 + r30) + v;
}

static double shenzhen_sell_proceeds(float p, float n) {
  double v = (double)p * n, r15 = v * kChargeRate15, r30 = v * kChargeRate30;
  return v - (r15 + r30);
}

static double shanghai_buy_cost(float p, float n) {
  double v = (double)p * n, r15 = v * kChargeRate15, c30 = single(v * kChargeRate30);
  if (n > kShareThreshold) return (((double)p + kShareCharge) * n) + (r15 + c30);
  return ((r15 + c30) + v) + kFlatCharge;
}

static double shanghai_sell_proceeds(float p, float n) {
  double v = (double)p * n, r15 = v * kChargeRate15, c30 = single(v * kChargeRate30);
  double rest = v - (r15 + c30);
  if (n > kShareThreshold) return rest - ((double)n * kShareCharge);
  return rest - kFlatCharge;
}

int main(void) {
  int market = 0;
  float buy_price = 0.0f, sell_price = 0.0f, shares = 0.0f;
  START_OUTPUT();
  for (;;) {
    double buy_cost, sell_proceeds;
    printf(kMarketPrompt);
    END_TEXT();
    if (scanf("%d", &market) == EOF) return 0;
    if (market != 1 && market != 2) continue;
    printf(kUsageBanner);
    END_TEXT();
    if (scanf("%f, %f, %f", &buy_price, &sell_price, &shares) == EOF) return 0;
    if (market == 1) {
      buy_cost = shanghai_buy_cost(buy_price, shares);
      sell_proceeds = shanghai_sell_proceeds(sell_price, shares);
    } else {
      buy_cost = shenzhen_buy_cost(buy_price, shares);
      sell_proceeds = shenzhen_sell_proceeds(sell_price, shares);
    }
    printf(kResultFormat, buy_cost, sell_proceeds, single(sell_proceeds) - buy_cost);
    END_TEXT();
  }
}

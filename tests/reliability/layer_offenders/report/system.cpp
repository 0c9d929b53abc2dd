// Planted: a Linux header outside the platform.
#include <linux/fs.h>

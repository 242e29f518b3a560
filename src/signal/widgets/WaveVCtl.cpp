#include "WaveVCtl.h"

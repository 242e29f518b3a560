#include "signal/widgets/WaveVCtl.h"

#pragma once
// Work bound to a view: it runs on the thread pool and its result comes back on the main thread,
// unless the view is gone by then. The hand-off is the Store's own (state/Background.h).
#include "state/Background.h"

// The recorder is header-only; this unit gives it its meta-object.
#include "support/fake_notify_icon.h"

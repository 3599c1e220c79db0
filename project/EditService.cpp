#include "project/EditService.h"

namespace Edit {

bool restarting = false;
bool recovering = false;

}  // namespace Edit

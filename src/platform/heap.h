// The heap's free memory handed back to the system.
#pragma once

// Freed blocks below the top of the heap stay with the process until it asks: after a large
// data set is dropped, the memory it held goes back at once rather than at exit.
void ReleaseFreeHeap();

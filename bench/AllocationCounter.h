// Counts the allocations of the whole benchmark program (operator new, every form).
#pragma once

long AllocationCount();

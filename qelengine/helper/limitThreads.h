#pragma once

// Keeps the helper's threads few: each takes a stack and may take an
// allocator arena, which count against a request's address-space allowance.
void limitThreads();

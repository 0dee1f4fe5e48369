// The ideal lossless design for a mode k:l:m from C1, L3 and C3.
#pragma once

// The design dialog's Apply: checks the mode, logs the design and, with
// Update ticked, writes it into the main window.
void BapplyClick();

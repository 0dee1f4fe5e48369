// The normalized model of the network: time scale, characteristic polynomial
// and the six outputs' numerators and gains, then their roots and expansions.
#pragma once

// Builds the model of State's element values, finds the roots of Den and
// expands the outputs 1 to 6.
void BuildModel();

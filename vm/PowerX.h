// The power function of the script language's power operator.
#pragma once

// x raised to y, with the script rules: y = 2 is x * x; a positive x uses the square root for
// y = 0.5 and pow otherwise; 0 to any power is 0; a negative x gives 1 / x^-y for a negative y
// (0 when that is 0), 1 for y = 0, and for a whole y (to within 0.0001 below) the signed power,
// else 0. NaN in either argument gives 0.
double PowerX(double x, double y);

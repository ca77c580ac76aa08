#pragma once
// The easing curves: each maps a progress t (0 at the start of an action, 1
// at its end) to an eased progress. Pure single-precision functions; nothing
// is clamped, so arguments outside 0..1 are evaluated as the formula stands.
// The in-out curves double t and take their lower half while 2t < 1.

namespace kite {
namespace tweenfunc {

float sineEaseIn(float t);
float sineEaseOut(float t);
float sineEaseInOut(float t);

float quadraticIn(float t);
float quadraticOut(float t);
float quadraticInOut(float t);

float cubicEaseIn(float t);
float cubicEaseOut(float t);
float cubicEaseInOut(float t);

float quartEaseIn(float t);
float quartEaseOut(float t);
float quartEaseInOut(float t);

float quintEaseIn(float t);
float quintEaseOut(float t);
float quintEaseInOut(float t);

// In ends at 0.999, not 1; In-out starts at 2^-11 and ends at 1 - 2^-11.
float expoEaseIn(float t);
float expoEaseOut(float t);
float expoEaseInOut(float t);

float circEaseIn(float t);
float circEaseOut(float t);
float circEaseInOut(float t);

// Exactly 0 and 1 at t = 0 and t = 1. Only In-out replaces a period of 0
// (by 0.45); In and Out divide by the period as given.
float elasticEaseIn(float t, float period);
float elasticEaseOut(float t, float period);
float elasticEaseInOut(float t, float period);

// Dips below 0 (In) or overshoots 1 (Out) by about a tenth.
float backEaseIn(float t);
float backEaseOut(float t);
float backEaseInOut(float t);

// Four arcs rising from 0 to 1, touching 1 between them.
float bounceTime(float t);
float bounceEaseIn(float t);
float bounceEaseOut(float t);
float bounceEaseInOut(float t);

// t^rate; easeOut is its inverse, t^(1/rate).
float easeIn(float t, float rate);
float easeOut(float t, float rate);
float easeInOut(float t, float rate);

// The cubic Bezier of the scalar control values a, b, c, d: a at t = 0, d at t = 1.
float bezieratFunction(float a, float b, float c, float d, float t);

} // namespace tweenfunc
} // namespace kite

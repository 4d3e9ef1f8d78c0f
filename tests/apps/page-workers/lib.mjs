export const answer = 42;
export function shout(s) { return s.toUpperCase(); }

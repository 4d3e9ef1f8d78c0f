'use strict';

// The peer of the protocol benchmark: plain Node with its inspector, idle
// until the client has done its round trips.
setInterval(() => {}, 1000);

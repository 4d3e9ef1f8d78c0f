// Compresses what it is sent and answers with the bytes.
onmessage = async (e) => {
  const [format, text] = e.data;
  try {
    const input = new Blob([text]);
    const compressed = new Response(text).body.pipeThrough(new CompressionStream(format));
    const parts = [];
    const reader = compressed.getReader();
    for (;;) {
      const { value, done } = await reader.read();
      if (done) break;
      parts.push(...value);
    }
    postMessage({ size: input.size, bytes: parts });
  } catch (err) {
    postMessage({ error: `${err.name}: ${err.message}` });
  }
};

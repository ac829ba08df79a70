// A form as the bytes of a multipart/form-data body. The web view cannot
// read back a request body whose form holds a file ("Unable to read form
// data blob"), so a form bound for the shell's HTTP client is written here;
// a file's bytes are read on their own, which the web view does.
export interface EncodedForm {
  bytes: Uint8Array<ArrayBuffer>;
  contentType: string;
}

const CRLF = "\r\n";

function randomBoundary(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  return "----HalvorenFormBoundary" + [...bytes].map((byte) => byte.toString(16).padStart(2, "0")).join("");
}

/** A field or file name as a quoted header value: quotes and line breaks escaped as browsers do. */
function quoted(text: string): string {
  return `"${text.replace(/"/g, "%22").replace(/\r/g, "%0D").replace(/\n/g, "%0A")}"`;
}

export async function encodeFormData(form: FormData, boundary: string = randomBoundary()): Promise<EncodedForm> {
  const encoder = new TextEncoder();
  const parts: Uint8Array[] = [];
  for (const [name, value] of form.entries()) {
    let head = `--${boundary}${CRLF}Content-Disposition: form-data; name=${quoted(name)}`;
    if (typeof value === "string") {
      parts.push(encoder.encode(`${head}${CRLF}${CRLF}${value.replace(/\r?\n|\r/g, CRLF)}${CRLF}`));
      continue;
    }
    head += `; filename=${quoted(value.name)}${CRLF}Content-Type: ${value.type || "application/octet-stream"}`;
    parts.push(encoder.encode(`${head}${CRLF}${CRLF}`));
    parts.push(new Uint8Array(await value.arrayBuffer()));
    parts.push(encoder.encode(CRLF));
  }
  parts.push(encoder.encode(`--${boundary}--${CRLF}`));
  const bytes = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return { bytes, contentType: `multipart/form-data; boundary=${boundary}` };
}

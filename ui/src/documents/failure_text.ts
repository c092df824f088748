// What the document screens show for a failure: a command's rejection (a plain string)
// unchanged, anything else in its text form, the error's kind and its message ("Error: …").
export function failure_text(failure: unknown): string {
  return String(failure);
}

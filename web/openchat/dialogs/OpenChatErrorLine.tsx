// The line under a dialog's fields that says why the last action failed.
export interface OpenChatErrorLineProps {
  text: string | null | undefined;
}

export function OpenChatErrorLine({ text }: OpenChatErrorLineProps) {
  if (text === null || text === undefined || text === "") return null;
  return (
    <p className="oc-error" role="alert">
      {"ⓘ "}
      {text}
    </p>
  );
}

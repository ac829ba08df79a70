// A small pill label: official, closed, owner, me, requested.
import clsx from "clsx";
import "./openChatShared.css";

export interface OpenChatTagProps {
  text: string;
  filled?: boolean;
}

export function OpenChatTag({ text, filled = false }: OpenChatTagProps) {
  return <span className={clsx("oc-tag", filled && "filled")}>{text}</span>;
}

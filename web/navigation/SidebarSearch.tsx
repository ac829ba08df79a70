// The search box at the top of a tab's body; the tab gives the placeholder.
export interface SidebarSearchProps {
  value: string;
  onChange: (text: string) => void;
  placeholder: string;
}

export function SidebarSearch({ value, onChange, placeholder }: SidebarSearchProps) {
  return (
    <div className="sidebar-search">
      <input
        type="text"
        value={value}
        placeholder={placeholder}
        aria-label={placeholder}
        onChange={(event) => onChange(event.target.value)}
      />
    </div>
  );
}

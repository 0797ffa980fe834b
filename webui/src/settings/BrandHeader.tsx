export function BrandHeader({ subtitle }: { subtitle: string }) {
  return (
    <div className="main-brand">
      <img src="/brand/veltrix-mark.png" alt="" aria-hidden="true" />
      <span className="main-brand-text">
        <strong>veltrix</strong>
        <small>{subtitle}</small>
      </span>
    </div>
  );
}

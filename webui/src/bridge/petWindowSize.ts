// Sizing of the pet window to the pet's scale. The pet view brings the real
// sizing; until then a resize changes nothing.
export async function applyPetWindowSize(scale: number): Promise<void> {
  void scale;
}

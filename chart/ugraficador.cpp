// Chart model and drawing.
